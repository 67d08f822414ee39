#include "base/readingorder.h"

#include <algorithm>
#include <numeric>

namespace ReadingOrder {

QList<qsizetype> of(const QList<Box>& boxes)
{
    QList<qsizetype> order(boxes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const Box& x = boxes.at(a);
        const Box& y = boxes.at(b);
        return x.region != y.region ? x.region < y.region : x.rect.top() < y.rect.top();
    });
    for (qsizetype start = 0; start < order.size();) {
        const Box& first = boxes.at(order.at(start));
        qsizetype end = start + 1;
        while (end < order.size()) {
            const Box& b = boxes.at(order.at(end));
            if (b.region != first.region || b.rect.center().y() > first.rect.bottom())
                break;
            ++end;
        }
        std::stable_sort(order.begin() + start, order.begin() + end, [&](qsizetype a, qsizetype b) {
            return boxes.at(a).rect.left() < boxes.at(b).rect.left();
        });
        start = end;
    }
    return order;
}

} // namespace ReadingOrder
