#pragma once

#include "dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

// Records every box a window shows and answers confirmations and input boxes from a queue.
// An unscripted confirmation answers Cancel and an unscripted input box is cancelled, so a
// test that forgets to script an answer never goes on with a destructive action. A confirmation is
// recorded as "confirm" with its question; what it offered (the script, its rows, "Test run") is
// kept in confirmations().
class ScriptedDialogs final : public Dialogs {
public:
    struct Shown {
        QString kind; // "error", "warning", "information", "confirm", "input", "save"
        QString text; // the message, the prompt of an input box, or the path a save box proposes
    };

    void error(const QString& text) override { show({QStringLiteral("error"), text}); }
    void warning(const QString& text) override { show({QStringLiteral("warning"), text}); }
    void information(const QString& text) override { show({QStringLiteral("information"), text}); }
    RunAnswer confirmRun(const RunConfirmation& confirmation) override
    {
        m_confirmations.append(confirmation);
        show({QStringLiteral("confirm"), confirmation.text});
        if (m_confirmAnswers.empty())
            return RunAnswer::Cancel;
        const RunAnswer answer = m_confirmAnswers.front();
        m_confirmAnswers.pop_front();
        return answer;
    }
    std::optional<QString> inputBox(const QString&, const QString& prompt, const QString&) override
    {
        show({QStringLiteral("input"), prompt});
        if (m_inputAnswers.empty())
            return std::nullopt;
        std::optional<QString> answer;
        answer.swap(m_inputAnswers.front());
        m_inputAnswers.pop_front();
        return answer;
    }

    // An unscripted save box is cancelled. The answer's file type is the first offered unless the
    // script names one.
    std::optional<QString> saveFileName(const QString&, const QString& proposedPath, const QString& filter,
                                        QString* selectedFilter = nullptr) override
    {
        m_saveFilters.append(filter);
        show({QStringLiteral("save"), proposedPath});
        if (m_saveAnswers.empty())
            return std::nullopt;
        SaveAnswer answer = std::move(m_saveAnswers.front());
        m_saveAnswers.pop_front();
        if (selectedFilter)
            *selectedFilter = answer.type.isEmpty() ? filter.section(QStringLiteral(";;"), 0, 0) : answer.type;
        return answer.path;
    }

    void answerConfirm(bool ok) { m_confirmAnswers.push_back(ok ? RunAnswer::Run : RunAnswer::Cancel); }
    void answerTestRun() { m_confirmAnswers.push_back(RunAnswer::TestRun); }
    void answerInput(std::optional<QString> text) { m_inputAnswers.push_back(std::move(text)); }
    // type: the file type chosen, as the filter names it ("CSV (*.csv)").
    void answerSave(std::optional<QString> path, QString type = {})
    {
        m_saveAnswers.push_back({std::move(path), std::move(type)});
    }
    // The filter each save box offered, in order.
    const QStringList& saveFilters() const { return m_saveFilters; }

    const QList<Shown>& shown() const { return m_shown; }
    QStringList texts(const QString& kind) const
    {
        QStringList out;
        for (const auto& s : m_shown)
            if (s.kind == kind)
                out << s.text;
        return out;
    }
    const QList<RunConfirmation>& confirmations() const { return m_confirmations; }
    void clear()
    {
        m_shown.clear();
        m_confirmations.clear();
    }

    // Called as each box is shown, so a test can see the window as the user sees it then.
    std::function<void(const Shown&)> onShow;

private:
    void show(const Shown& box)
    {
        m_shown.append(box);
        if (onShow)
            onShow(box);
    }

    QList<Shown> m_shown;
    QList<RunConfirmation> m_confirmations;
    std::deque<RunAnswer> m_confirmAnswers;
    std::deque<std::optional<QString>> m_inputAnswers;
    struct SaveAnswer {
        std::optional<QString> path;
        QString type;
    };
    std::deque<SaveAnswer> m_saveAnswers;
    QStringList m_saveFilters;
};
