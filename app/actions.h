#pragma once
// The user commands of the main window and its menus, described once.
#include <QString>
#include <span>
#include <string>
#include <vector>

namespace kesti::app {

struct ActionDef {
    const char *name;       // objectName of the QAction
    const char *category;   // "" when none
    const char *caption;
    const char *shortcut;   // portable QKeySequence text, "" when none
    bool enabledAtStart;
    bool neverHandled;      // an analysis that exists only in the menus
};

std::span<const ActionDef> actionDefs();
const ActionDef *findActionDef(const QString &name);

// A menu entry: an action by name, "-" for a separator, or a submenu
// (caption and children, action empty). An entry with a caption and no
// action and no children is a plain item that does nothing.
struct MenuDef {
    const char *action;
    const char *caption;
    std::string objectName;
    std::vector<MenuDef> children;
    bool isDefault = false;     // shown in bold
};

const std::vector<MenuDef> &mainMenuDefs();
const std::vector<MenuDef> &popupMenuDefs();

} // namespace kesti::app
