#include "log_panel.h"

#include <QPlainTextEdit>

LogPanel::LogPanel(const QString& caption, int height, int expandedHeight, QWidget* parent)
    : RollOutPanel(caption, parent), m_memo(new QPlainTextEdit(this)), m_expandedHeight(expandedHeight)
{
    setObjectName(QStringLiteral("sRollOutPanel1"));
    setFixedHeight(height);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setAccessibleName(QStringLiteral("Powershell log"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setContent(m_memo);
}

void LogPanel::fitCollapsed()
{
    setFixedHeight(CaptionHeight);
}

void LogPanel::fitExpanded()
{
    setFixedHeight(m_expandedHeight);
}

void LogPanel::append(const QString& chunk)
{
    m_memo->appendPlainText(chunk);
}
