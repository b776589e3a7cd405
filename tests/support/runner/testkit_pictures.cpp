/*
 * Binds the shared picture model to the source picture folder.
 */
#include "testkit.h"

bool ComposeExpectedView(const ViewFlags& flags, RgbaPicture& view)
{
    return ComposeExpectedView(flags, view, PictureDataDir());
}
