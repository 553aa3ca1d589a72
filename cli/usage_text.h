// usage_text.h: what zolvane-cli --help and --version print.
#ifndef ZOLVANE_CLI_USAGE_TEXT_H
#define ZOLVANE_CLI_USAGE_TEXT_H

const char* UsageText();
const char* VersionText();

#endif
