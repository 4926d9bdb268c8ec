#include "Translation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

void setUpLanguageAndSettings(QCoreApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
    auto* qtTexts = new QTranslator(&app);
    if (qtTexts->load(QStringLiteral(":/i18n/qt_sr_Latn.qm")))
        QCoreApplication::installTranslator(qtTexts);
    else
        qWarning("pustifilm: Qt's texts in Serbian are missing from the program");

    // Qt's file dialog keeps its folder history and last folder in the
    // user's settings, which would tell anyone where the films are. A path
    // under a device file is no folder: nothing is read there, and every
    // write fails quietly.
    const QString nowhere = QStringLiteral("/dev/null");
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, nowhere);
}
