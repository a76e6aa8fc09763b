/*
 * Sets up the application's look and owns its one window. The constructor first names the
 * application and installs the theme, then builds the home page. The colour functions hold no
 * state; the page calls them too, for its title bar and notices, so changing a colour here changes
 * both the theme and the page.
 */
#include "MyApp.h"

#include "MyHomePage.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <utility>

namespace zarnik::gui {

MyApp::MyApp(QApplication& app, const DataFolder& dataFolder) {
    QApplication::setApplicationDisplayName(title());
    applyTheme(app);
    // Comes after the theme because the page copies widget palettes while it builds itself, and
    // those copies should start from the light colours.
    homePage_ = std::make_unique<MyHomePage>(title(), dataFolder);
}

// Defined here, where MyHomePage is complete, since unique_ptr needs the full type to delete it.
// Deleting the page waits for a running job.
MyApp::~MyApp() = default;

QString MyApp::title() { return QStringLiteral("Zarnik - multipress leveranciers import"); }

QColor MyApp::primaryColor() { return QColor(0x21, 0x96, 0xF3); }

QColor MyApp::errorColor() { return QColor(0xD3, 0x2F, 0x2F); }

// Dark enough to read as text on the light window background.
QColor MyApp::warningColor() { return QColor(0xB2, 0x6A, 0x00); }

QColor MyApp::successColor() { return QColor(0x2E, 0x7D, 0x32); }

void MyApp::show() { homePage_->show(); }

void MyApp::applyTheme(QApplication& app) {
    // Fusion draws with the palette alone, so the light theme holds under a dark system theme.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    const QColor text(0x21, 0x21, 0x21);
    const QColor disabledText(0x9E, 0x9E, 0x9E);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xFA, 0xFA, 0xFA));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Button, QColor(0xFA, 0xFA, 0xFA));
    palette.setColor(QPalette::ButtonText, primaryColor());
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, primaryColor());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, primaryColor());
    palette.setColor(QPalette::ToolTipBase, QColor(0x61, 0x61, 0x61));
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Mid, QColor(0xBD, 0xBD, 0xBD));
    palette.setColor(QPalette::Dark, QColor(0x9E, 0x9E, 0x9E));
    palette.setColor(QPalette::Shadow, QColor(0x75, 0x75, 0x75));
    // The calls above set a role for every colour group, Disabled included, so this must follow
    // them; earlier, disabled button text would turn primary blue again.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    QApplication::setPalette(palette);
}

}  // namespace zarnik::gui
