#pragma once

#include <QWidget>
#include <filesystem>
#include <string>

class QLabel;
class QLayout;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace zarnik::gui {

class JobRunner;
struct JobOutcome;

/// The one screen: a bar with the title, and the button "process" that runs the import job on
/// the files of the data folder, with the outcome of the last run below it.
class MyHomePage : public QWidget {
    Q_OBJECT

public:
    MyHomePage(const QString& title, std::filesystem::path dataFolder, QWidget* parent = nullptr);
    ~MyHomePage() override;
    MyHomePage(const MyHomePage&) = delete;
    MyHomePage& operator=(const MyHomePage&) = delete;

    [[nodiscard]] const std::filesystem::path& dataFolder() const noexcept { return dataFolder_; }

public slots:
    /// Starts one run of the job unless one is running; the outcome shows when it ends.
    void onProcess();

signals:
    /// Emitted when a run has ended and its outcome is shown, also when it could not start.
    void runFinished();

private:
    [[nodiscard]] QWidget* buildTitleBar(const QString& title);
    [[nodiscard]] QLayout* buildBody();
    void setBusy(bool busy);
    void showOutcome(const JobOutcome& outcome);
    void showFailure(const std::string& message);

    std::filesystem::path dataFolder_;
    JobRunner* runner_;
    QPushButton* processButton_ = nullptr;
    QProgressBar* busyIndicator_ = nullptr;
    QLabel* outcomeLabel_ = nullptr;
    QPlainTextEdit* diagnosticsView_ = nullptr;
};

}  // namespace zarnik::gui
