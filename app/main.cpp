/*
 * Creates the forms and runs the event loop, returning its code, or 1 if creating them throws.
 */
#include "Unit1.h"
#include "app/Application.h"

#include <QMessageBox>

int main(int argc, char** argv)
{
    Application app(argc, argv);
    try {
        app.createForms();
    } catch (...) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                        startupFailureText(std::current_exception()), QMessageBox::Ok);
        box.exec();
        return 1;
    }
    Form1->show();
    const int code = app.exec();
    // Widgets must be destroyed while the application object still exists.
    app.destroyForms();
    return code;
}
