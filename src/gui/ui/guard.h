#pragma once

#include <QAbstractButton>

#include <functional>

// Every event handler runs through this: an error no handler caught is shown
// in a box captioned with the application title, and the program goes on. No
// exception ever crosses Qt's code.
void guarded(const std::function<void()>& handler);

// A button's click runs `handler` of `owner` through the guard.
template <typename Owner>
void onClickGuarded(QAbstractButton* button, Owner* owner, void (Owner::*handler)())
{
    QObject::connect(button, &QAbstractButton::clicked, owner,
                     [owner, handler] { guarded([&] { (owner->*handler)(); }); });
}
