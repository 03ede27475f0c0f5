// The verbs of `orvanta-tool edit` whose work is in files/: system
// exclusive messages exchanged with .sxd files, the comments from a text
// file, and the instrument the selected tracks take. They sit beside the
// editing layer's verbs (edit/verbs.h) in the one list the tool parses and
// prints.
#pragma once

#include <span>

#include "edit/verbs.h"

namespace orv::tool {

std::span<const EditVerb> file_verbs();

}  // namespace orv::tool
