#pragma once

#include "dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

// Records every box a window shows and answers confirmations and input boxes from a queue.
// An unscripted confirmation answers Cancel and an unscripted input box is cancelled, so a
// test that forgets to script an answer never goes on with a destructive action.
class ScriptedDialogs final : public Dialogs {
public:
    struct Shown {
        QString kind; // "error", "warning", "information", "confirm", "input"
        QString text; // the message, or the prompt of an input box
    };

    void error(const QString& text) override { m_shown.append({QStringLiteral("error"), text}); }
    void warning(const QString& text) override { m_shown.append({QStringLiteral("warning"), text}); }
    void information(const QString& text) override { m_shown.append({QStringLiteral("information"), text}); }
    bool confirm(const QString& text) override
    {
        m_shown.append({QStringLiteral("confirm"), text});
        if (m_confirmAnswers.empty())
            return false;
        const bool answer = m_confirmAnswers.front();
        m_confirmAnswers.pop_front();
        return answer;
    }
    std::optional<QString> inputBox(const QString&, const QString& prompt, const QString&) override
    {
        m_shown.append({QStringLiteral("input"), prompt});
        if (m_inputAnswers.empty())
            return std::nullopt;
        std::optional<QString> answer;
        answer.swap(m_inputAnswers.front());
        m_inputAnswers.pop_front();
        return answer;
    }

    void answerConfirm(bool ok) { m_confirmAnswers.push_back(ok); }
    void answerInput(std::optional<QString> text) { m_inputAnswers.push_back(std::move(text)); }

    const QList<Shown>& shown() const { return m_shown; }
    QStringList texts(const QString& kind) const
    {
        QStringList out;
        for (const auto& s : m_shown)
            if (s.kind == kind)
                out << s.text;
        return out;
    }
    void clear() { m_shown.clear(); }

private:
    QList<Shown> m_shown;
    std::deque<bool> m_confirmAnswers;
    std::deque<std::optional<QString>> m_inputAnswers;
};
