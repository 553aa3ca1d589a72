// added_lines.h: the lines the test build adds to the list of link attributes, each as a new
// attribute would be added: one the double-quoted pass converts too (its end fits the look-behind
// and its last letter is its own), one for the extended pass alone (its last letter is codebase's).
    {"data-url", "data-url"},
    {"archive", nullptr},
