#include "ui/guard.h"

#include "base/apperror.h"
#include "ui/messages.h"

#include <exception>

void guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const AppError& e) {
        Messages::notice(e.message(), Messages::Icon::Error);
    } catch (const std::exception& e) {
        Messages::notice(QString::fromLocal8Bit(e.what()), Messages::Icon::Error);
    } catch (...) {
        Messages::notice(QStringLiteral("予期しないエラーが発生しました。"), Messages::Icon::Error);
    }
}
