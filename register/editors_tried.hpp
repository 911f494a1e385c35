#pragma once

#include <string>

// What the host tries, in its order, for a request for which it finds no
// editor (editor_lookup.hpp), said for a person: requested (the request's
// "editor", or empty for none) and the default editors, none of which is on
// PATH; VISUAL and EDITOR, each unset or naming a program that is not found;
// and what xdg-mime says of the desktop's default text editor. One clause
// each, separated by "; ". Runs xdg-mime as the host does (up to 3 s).
std::string editors_tried(const std::string &requested);
