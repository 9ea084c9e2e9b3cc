#pragma once

// What tells the tape doublers apart where they share their host-facing code: the
// name the host shows, the type of the saved parameter tree, and the user preset
// file's extension, root element and format version.
struct TapeProduct
{
    const char* name;           // "Trevassa"; also names the user preset folder
    const char* stateType;      // the saved tree's type, "TrevassaState"
    const char* presetExtension; // ".tvspreset"
    const char* presetRootTag;  // "TrevassaPreset"
    const char* presetVersion;  // written into every preset file
};
