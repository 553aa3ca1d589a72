// help_topics.h: the context-help table of the option dialogs and the topic behind each context id.
#ifndef ZOLVANE_SETTINGS_HELP_TOPICS_H
#define ZOLVANE_SETTINGS_HELP_TOPICS_H

#include <cstddef>
#include <cstdint>

#include "resources/resource.h"

// A context id is the control id times 65536 plus the dialog id.
constexpr uint32_t HelpContextId(uint32_t control_id, uint32_t dialog_id) { return control_id * 65536u + dialog_id; }
// Controls that have no topic.
constexpr uint32_t kNoHelpTopic = 0xFFFFFFFFu;
// The topic of the Web Root and Starting Directory pair, asked for by the main window's
// invalid-combination box (the main window's Web Root Directory box; the window has no dialog id).
constexpr uint32_t kDirectoriesHelpContext = HelpContextId(kWebRootComboId, 0);

// Pairs of (control id, context id), ended by the pair 0, 0; Advanced Preferences and Results
// Redirection hand it to the help engine.
extern const uint32_t HELP_IDS[];
// The same for the Link Types dialog, a table of its own so that HELP_IDS keeps its pairs.
extern const uint32_t LINK_TYPES_HELP_IDS[];

struct HelpTopic {
  uint32_t context_id;
  const char* page;  // the help page, relative to the help folder
  const char* text;  // the pop-up text; the page carries the same sentences
};
extern const HelpTopic kHelpTopics[];
extern const size_t kHelpTopicCount;

// The topic F1 opens for one of the main window's controls (any other id: the page of Start and Stop).
uint32_t MainWindowHelpContext(int control_id);

// The context id that a table of pairs gives a control id; 0 when the table does not name it.
uint32_t ContextIdOf(const uint32_t* pairs, uint32_t control_id);
// The topic of a context id, or nullptr.
const HelpTopic* FindHelpTopic(uint32_t context_id);

#endif
