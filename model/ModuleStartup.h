// Start-up and exit of the measurement model's modules, in the program's module order.
#pragma once

// Conversions, folders (exit code 1 when one cannot be made), logging, then the measurement
// records. Both programs call it first in their main block, once the application object and
// the message handlers of UserPrompts exist; the later modules (settings store, automation
// state, sensor link...) start after it.
// `withUserFolders` false leaves the folders out (the registration tool run as root must not
// make folders in anyone's home); nothing is logged then.
void ModelModulesInit(bool withUserFolders = true);
// The same modules closed in the reverse order (also stops a sound, releases the
// single-instance socket). Called last, after every thread that may log has ended.
void ModelModulesExit(bool withUserFolders = true);
