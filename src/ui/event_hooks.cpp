#include "event_hooks.h"

#include <QFocusEvent>

EventHook::EventHook(QObject* parent, QEvent::Type type, std::function<void()> handler)
    : QObject(parent), m_type(type), m_handler(std::move(handler))
{
}

bool EventHook::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == m_type)
        m_handler();
    return false;
}

FocusEnterHook::FocusEnterHook(QObject* parent, std::function<void()> handler)
    : QObject(parent), m_handler(std::move(handler))
{
}

bool FocusEnterHook::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_handler();
    }
    return false;
}
