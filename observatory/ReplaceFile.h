// Files replaced whole: a reader sees the old content or the new one, never a part.
#pragma once

#include <string>

// Replaces the file's content in one step: a reader sees the old line or the new one, never an
// empty or half line, and a failure leaves the old file in place. A symbolic link of the user is
// followed; one owned by another user is refused. Raises EInOutError with the reason.
void ReplaceFileContent(const std::string &fileName, const std::string &content,
                        unsigned mode = 0644);
