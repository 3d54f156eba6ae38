#include "wait_bar.h"

#include "busy_indicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

WaitBar::WaitBar(const Names& names, const QString& text, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bottomBar"));
    setFixedHeight(55);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(8, 2, 12, 2);
    m_indicator = new BusyIndicator(this);
    m_indicator->setObjectName(QString::fromLatin1(names.indicator));
    m_indicator->hide();
    m_layout->addWidget(m_indicator);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    m_heading = new QLabel(QStringLiteral("Please, wait for a moment."), this);
    m_heading->setObjectName(QString::fromLatin1(names.heading));
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    m_heading->hide();
    m_text = new QLabel(text, this);
    m_text->setObjectName(QString::fromLatin1(names.text));
    m_text->hide();
    lines->addStretch(1);
    lines->addWidget(m_heading);
    lines->addWidget(m_text);
    lines->addStretch(1);
    m_layout->addLayout(lines);
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_stop->setObjectName(QStringLiteral("BtnStop"));
    m_stop->setToolTip(QStringLiteral("Stop the run as Ctrl+C would (Esc)"));
    m_stop->hide();
    connect(m_stop, &QPushButton::clicked, this, &WaitBar::stopClicked);
    m_layout->addSpacing(12);
    m_layout->addWidget(m_stop);
    m_layout->addStretch(1);
}

void WaitBar::addTrailing(QWidget* widget)
{
    m_layout->addWidget(widget);
}

void WaitBar::addTrailing(QLayout* layout)
{
    m_layout->addLayout(layout);
}

void WaitBar::showBusy(const QString& text, bool stoppable)
{
    m_busy = true;
    m_stopping = false;
    m_stop->setEnabled(true);
    m_stop->setVisible(stoppable);
    m_heading->setVisible(true);
    m_text->setText(text);
    m_text->setVisible(true);
    m_indicator->setVisible(true);
}

void WaitBar::hideBusy()
{
    m_busy = false;
    m_stop->setVisible(false);
    m_indicator->setVisible(false);
    m_heading->setVisible(false);
    m_text->setVisible(false);
}

void WaitBar::setProgress(const QString& text)
{
    if (m_busy && !m_stopping)
        m_text->setText(text);
}

void WaitBar::showStopping()
{
    m_stopping = true;
    m_stop->setEnabled(false);
    m_text->setText(QStringLiteral("Stopping..."));
}
