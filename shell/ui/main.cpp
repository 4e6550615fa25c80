// kestrel: the program with its window.
#include <QApplication>
#include <csignal>

#include "shell/ui/KestrelApp.h"
#include "shell/ui/ProgramImages.h"

int main(int argc, char** argv) {
    // A write to a closed socket must be an error, not the end of the program.
    (void)std::signal(SIGPIPE, SIG_IGN);
    const QApplication application(argc, argv);
    QApplication::setWindowIcon(kestrel::ProgramIcon());  // every window and dialog
    int status = 0;
    {
        kestrel::CKestrelApp app;
        status = app.InitInstance() ? app.Run() : app.ExitStatus();
    }  // the application's end: workers, soundcards, instance, restart
    return status;
}
