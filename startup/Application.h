#pragma once

#include "Floor.h"

#include <QApplication>

#include <exception>
#include <memory>

class TForm1;
class TForm2;
class QSocketNotifier;

// The application object: owns both windows, shows the error box for a
// failure that ended an event handler and goes on, and ends the program the
// normal way on SIGTERM.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    // The executable's name up to its first dot, first letter in upper
    // case and the rest in lower case.
    static QString titleFor(const QString& executablePath);
    QString title() const { return m_title; }

    // Creates the main window first, then the hidden time-setting window,
    // and sets the program-wide Form1 and Form2.
    void createForms();
    void destroyForms();

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the error box for an exception that ended an event.
    void reportException(const std::exception& e);

private:
    void installTerminationHandler();

    QString m_title;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TForm2> m_form2;
    QSocketNotifier* m_termination = nullptr;
};

Application* application();

// The start-up failure box's text for an exception escaping start-up:
// "Exception <class> in module <file> at <offset>.\n<message><period>".
QString startupFailureText(std::exception_ptr failure);
