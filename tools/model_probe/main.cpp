// brumacast-model-probe folders          : module start-up and exit, prints the folders
// brumacast-model-probe instance yes|no  : single-instance check answering the question so;
//                                          exit 0 when let run, 3 when refused
#include "model/Folders.h"
#include "model/Locks.h"
#include "model/ModuleStartup.h"
#include "model/SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char *argv[]) {
    MarkMainThread();
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "folders") {
        ModelModulesInit();
        std::printf("DATA:%s\nLOG:%s\nJPEG:%s\nAPP:%s\n", DataPath.c_str(), LogPath.c_str(),
                    JpegPath.c_str(), AppPath.c_str());
        ModelModulesExit();
        return 0;
    }
    if (mode == "instance" && argc > 2) {
        // No module start-up here (it would move files beside this program): the check's log
        // lines go to the home folder.
        const char *home = std::getenv("HOME");
        LogPath = std::string(home != nullptr ? home : "/tmp") + "/";
        const bool answer = std::string(argv[2]) == "yes";
        SingleInstanceCallbacks callbacks;
        callbacks.ask = [answer](const std::string &question) {
            std::printf("ASKED:%s\n", question.c_str());
            std::fflush(stdout);
            return answer;
        };
        if (!CheckSingleInstance(callbacks))
            return 3;
        std::printf("RUN COUNT:%d\n", SingleInstanceCount());
        ReleaseSingleInstance();
        return 0;
    }
    std::fprintf(stderr, "usage: %s folders | instance yes|no\n", argv[0]);
    return 2;
}
