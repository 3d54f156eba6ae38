#include "dialogs.h"
#include "icons.h"
#include "tform1.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmaro"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmaro"));
    QApplication::setOrganizationName(QStringLiteral("Corbinth"));
    QApplication::setWindowIcon(icons::appIcon());
    // One flat, quiet look on every desktop: Fusion with white surfaces and a blue accent.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, QColor(0xf3, 0xf5, 0xf7));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xf7, 0xf9, 0xfb));
    palette.setColor(QPalette::Highlight, QColor(0x1f, 0x6f, 0xd1));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Button, QColor(0xfb, 0xfc, 0xfd));
    QApplication::setPalette(palette);

    QtDialogs dialogs;
    TForm1 form1(dialogs);
    dialogs.setParent(&form1);
    form1.show();
    return app.exec();
}
