#pragma once
// The one way a form's handlers are connected: nothing a handler throws may unwind through Qt's
// event loop, so every handler runs inside guarded(), which hands any error (a std::exception or
// anything else) to Application::HandleException.
//
//     connectHandler(B_Grava, &QToolButton::clicked, this, &TF_DetailGrid5::B_GravaClick);
//     connectHandler(edtProduto, &QLineEdit::editingFinished, this, [this] { edtProdutoExit(); });
//
// The handler may take fewer arguments than the signal carries (a leading part of them), as with
// QObject::connect; the connection ends when the receiver is destroyed.

#include "ui_application.h"

#include <QObject>

#include <functional>
#include <type_traits>
#include <utility>

namespace tavro::ui {

// Runs fn; an error it throws goes to Application::HandleException. Returns true when fn completed.
bool guarded(const std::function<void()>& fn) noexcept;

namespace detail {

// A callable that runs the wrapped one inside guarded(). Its call operator accepts exactly the
// argument lists the wrapped callable accepts, so QObject::connect picks the longest leading part
// of the signal's arguments the handler can take.
template <class Fn> struct Guarded {
    Fn fn;
    template <class... A>
    requires std::is_invocable_v<Fn&, A...>
    void operator()(A&&... args) {
        guarded([&] { std::invoke(fn, std::forward<A>(args)...); });
    }
};

template <class Receiver, class R, class C, class... A>
auto bindMember(Receiver* receiver, R (C::*method)(A...)) {
    return [receiver, method](A... args) { (receiver->*method)(std::forward<A>(args)...); };
}

} // namespace detail

// Wraps any callable so that it runs inside guarded() (for QTimer::singleShot, QAction, ...).
template <class Fn> detail::Guarded<std::decay_t<Fn>> guard(Fn&& fn) {
    return {std::forward<Fn>(fn)};
}

template <class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection connectHandler(Sender* sender, Signal signal, Receiver* receiver, Handler handler) {
    if constexpr (std::is_member_function_pointer_v<Handler>) {
        return QObject::connect(sender, signal, receiver, guard(detail::bindMember(receiver, handler)));
    } else {
        return QObject::connect(sender, signal, receiver, guard(std::move(handler)));
    }
}

} // namespace tavro::ui
