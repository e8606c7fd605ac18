/*
 * Starts the model's modules in dependency order and closes them in reverse; folders take part
 * only with withUserFolders. Exit also releases the sound player and the single-instance socket.
 */
#include "model/ModuleStartup.h"

#include "model/Conversions.h"
#include "model/Folders.h"
#include "model/Log.h"
#include "model/Records.h"
#include "model/ShellServices.h"
#include "model/SingleInstance.h"

void ModelModulesInit(bool withUserFolders) {
    ConversionsInit();
    if (withUserFolders)
        FoldersInit();
    LogInit();
    DataDeclaraInit();
}

void ModelModulesExit(bool withUserFolders) {
    DataDeclaraExit();
    LogExit();
    ReleaseSoundPlayer();
    ReleaseSingleInstance();
    if (withUserFolders)
        FoldersExit();
    ConversionsExit();
}
