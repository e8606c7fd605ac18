#include "model/InterfaceText.h"

#include <QCoreApplication>

std::string TrText(const char *context, const char *french) {
    // Without an application object Qt hands back the source text.
    return QCoreApplication::translate(context, french).toStdString();
}
