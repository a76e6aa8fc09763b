#pragma once

#include <QColor>
#include <QString>
#include <filesystem>
#include <memory>

class QApplication;

namespace zarnik::gui {

class MyHomePage;
struct DataFolder;

/// The application root: configures the application and holds its only screen.
class MyApp {
public:
    /// Gives app the title and the light theme on the primary blue, whatever the system's
    /// appearance, and builds the home page for the files of dataFolder.
    MyApp(QApplication& app, const DataFolder& dataFolder);
    ~MyApp();
    MyApp(const MyApp&) = delete;
    MyApp& operator=(const MyApp&) = delete;

    /// "Zarnik - multipress leveranciers import".
    [[nodiscard]] static QString title();
    /// The theme's primary colour, #2196F3.
    [[nodiscard]] static QColor primaryColor();
    /// The colour of error messages and of a failed run's outcome.
    [[nodiscard]] static QColor errorColor();
    /// The colour of the outcome of a run that ended with findings.
    [[nodiscard]] static QColor warningColor();
    /// The colour of the outcome of a run without findings.
    [[nodiscard]] static QColor successColor();

    [[nodiscard]] MyHomePage& homePage() noexcept { return *homePage_; }
    void show();

private:
    static void applyTheme(QApplication& app);

    std::unique_ptr<MyHomePage> homePage_;
};

}  // namespace zarnik::gui
