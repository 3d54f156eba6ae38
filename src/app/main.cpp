#include "dialogs.h"
#include "icons.h"
#include "tform1.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmaro"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmaro"));
    QApplication::setOrganizationName(QStringLiteral("Corbinth"));
    QApplication::setWindowIcon(icons::appIcon());

    QtDialogs dialogs;
    TForm1 form1(dialogs);
    dialogs.setParent(&form1);
    form1.show();
    return app.exec();
}
