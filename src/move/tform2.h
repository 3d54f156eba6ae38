#pragma once

#include <QDialog>

// The "Move mailboxes" dialog. It is created at start-up, hidden, and kept for the whole run.
class TForm2 final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm2)

public:
    explicit TForm2(QWidget* parent = nullptr);
};
