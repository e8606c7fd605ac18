// Files replaced whole: a reader sees the old content or the new one, never a part.
#pragma once

#include <string>

// Replaces the file's content in one step: a reader sees the old line or the new one, never an
// empty or half line, and a failure leaves the old file in place. A symbolic link of the user is
// followed; one owned by another user is refused. What the name leads to must be a regular file
// of the user's own, or nothing yet: a device, a FIFO or another user's file is refused, never
// replaced. Raises EInOutError with the reason.
void ReplaceFileContent(const std::string &fileName, const std::string &content,
                        unsigned mode = 0644);
