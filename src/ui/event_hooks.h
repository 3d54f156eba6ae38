#pragma once

#include <QEvent>
#include <QObject>

#include <functional>

// Event filters that call a window's handler; the event goes on as usual.

// Calls the handler when a watched object receives one kind of event.
class EventHook final : public QObject {
public:
    EventHook(QObject* parent, QEvent::Type type, std::function<void()> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QEvent::Type m_type;
    std::function<void()> m_handler;
};

// Calls the handler when focus comes to a watched control from another control: not when the window
// becomes active again or a popup of the control (its own list) closes.
class FocusEnterHook final : public QObject {
public:
    FocusEnterHook(QObject* parent, std::function<void()> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_handler;
};
