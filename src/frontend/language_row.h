#pragma once
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb {

class Registry;
class Text;

// The settings panel's LANGUAGE row: the language in use named in itself, and arrows that step
// through the shipped languages. A step switches the game's texts at once and keeps the choice
// in the save data ("Language", a catalog code), which the next start follows unless --lang
// says otherwise.
class LanguageRow : public Component {
 public:
  Ref<Text> name_txt;

  void onLateFrame() override;
  void Next();
  void Previous();

 private:
  void step(int by);
};

void registerLanguageRow(Registry& reg);

}  // namespace cb
