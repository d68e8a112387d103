#pragma once

class QWidget;

namespace fw {

// Help > About: the About box, modal.
void ShowAboutBox(QWidget* parent);

}  // namespace fw
