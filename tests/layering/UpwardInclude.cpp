// Built only by the test "layering.AnUpwardIncludeFailsToCompile": the model library
// sits below the panel, so the panel's header must not be found from here.
#include "model/Plan.h"
#include "panel/PanelView.h"
