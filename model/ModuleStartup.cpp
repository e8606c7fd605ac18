#include "model/ModuleStartup.h"

#include "model/Conversions.h"
#include "model/Folders.h"
#include "model/Log.h"
#include "model/Records.h"
#include "model/ShellServices.h"
#include "model/SingleInstance.h"

void ModelModulesInit() {
    ConversionsInit();
    FoldersInit();
    LogInit();
    DataDeclaraInit();
}

void ModelModulesExit() {
    DataDeclaraExit();
    LogExit();
    ReleaseSoundPlayer();
    ReleaseSingleInstance();
    FoldersExit();
    ConversionsExit();
}
