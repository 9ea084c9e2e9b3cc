#pragma once

// The item IDs of the editor's preset menu (TrevassaEditor, EditorPresetMenu.cpp). Factory
// program j has the ID j + 1; user preset i of the listing has 1000 + i.
namespace presetMenu
{
inline constexpr int noUserPresetsId = 999;
inline constexpr int firstUserPresetId = 1000;
inline constexpr int saveId = 3001;
inline constexpr int deleteId = 3002;
inline constexpr int showFolderId = 3003;
} // namespace presetMenu
