#include "shell/ClearPlayerPrefs.h"

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Widgets.h"

namespace shell {

void ClearPlayerPrefs::clear() {
  if (!confirmDialog) return;  // nothing is deleted without the question
  if (question) question->text = kQuestion;
  confirmDialog->SetActive(true);
  confirmDialog->SetAsLastSibling();
}

void ClearPlayerPrefs::ConfirmClear() {
  if (confirmDialog) confirmDialog->SetActive(false);
  engine().prefs().DeleteAll();
  engine().prefs().Save();
  // The defaults hold from now on: sound is on again.
  engine().audio().SetMasterVolume(1.0f);
  if (notice) {
    notice->text = kDone;
    notice->gameObject()->SetActive(true);
  }
  if (cleared) cleared();
}

void ClearPlayerPrefs::Cancel() {
  if (confirmDialog) confirmDialog->SetActive(false);
}

}  // namespace shell
