#pragma once

#include "script_body.h"

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// What the confirmation of a run shows and offers.
struct RunConfirmation {
    QString text; // the question
    // The script file's text, line by line (envelope::scriptLines), shown under "Show script…".
    envelope::ScriptBody scriptLines;
    int rowCount = 0; // the rows the script covers
    // "Test run" next to OK: the same script with -WhatIf on every changing call.
    bool offersTestRun = true;
    // What "Save script…" writes: envelope::scriptFileBytes(server, body), the very file a run writes.
    QString server;
    envelope::ScriptBody body;
};

enum class RunAnswer { Cancel, Run, TestRun };

// Every modal message box and the text input box go through this interface, so windows can be
// driven by tests that record the texts and answer from a script.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void error(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    virtual void information(const QString& text) = 0;
    // OK, "Test run" (when offered) and Cancel, with the script collapsed under "Show script…"; its
    // "Save script…" asks for the file through saveFileName and tells a failure through error.
    virtual RunAnswer confirmRun(const RunConfirmation& confirmation) = 0;
    // The text the user entered, or nothing when the box was cancelled.
    virtual std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& value) = 0;
    // The file-save box, proposing the path; the chosen path, or nothing when it was cancelled.
    // filter is in QFileDialog's form ("CSV files (*.csv)", types apart by ";;"); the type chosen
    // goes to selectedFilter when one is given, the first being proposed.
    virtual std::optional<QString> saveFileName(const QString& caption, const QString& proposedPath,
                                                const QString& filter, QString* selectedFilter = nullptr) = 0;
};

// The real boxes: QMessageBox and QInputDialog, parented to the given window.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    void error(const QString& text) override;
    void warning(const QString& text) override;
    void information(const QString& text) override;
    RunAnswer confirmRun(const RunConfirmation& confirmation) override;
    std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& value) override;
    std::optional<QString> saveFileName(const QString& caption, const QString& proposedPath, const QString& filter,
                                        QString* selectedFilter = nullptr) override;

private:
    QWidget* m_parent;
};
