#pragma once

namespace ambrel {

// The Russian help text that Memo1 lays over the field, lines separated by '\n'.
const char* HelpMemoText();

}  // namespace ambrel
