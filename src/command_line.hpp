#pragma once

// Scans argv from element 0 to the first "--": true when "-h" or "--help"
// comes first. Every other element is ignored.
bool help_requested(int argc, char **argv);

// The help line's text before the project's web address: what a program must
// print first for -h to be taken for zuraze-host (zuraze-host-register checks
// the hosts it registers so).
extern const char help_line_start[];

// Prints the one-line description with the project's web address on standard
// output.
void print_help();
