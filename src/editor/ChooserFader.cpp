/*
 * Fades the chooser through one animator and remembers the index last set from the model.
 */
#include "editor/ChooserFader.h"

ChooserFader::ChooserFader (juce::Component& c, BV_IconComboBox& box)
    : chart (c), chooser (box)
{
}

ChooserFader::~ChooserFader()
{
    animator.cancelAllAnimations (false);
}

void ChooserFader::mouseEntered()
{
    chooser.toFront (false);
    animator.fadeIn (&chooser, hoverInMs);
}

void ChooserFader::mouseExited()
{
    // Children count too: a pointer that only moved onto one has not left the chart.
    if (! chart.isMouseOver (true))
        animator.fadeOut (&chooser, hoverOutMs);
}

void ChooserFader::pressed()
{
    if (pressFades)
        animator.fadeOut (&chooser, pressMs);
}

void ChooserFader::released()
{
    if (pressFades)
        animator.fadeIn (&chooser, pressMs);
}

void ChooserFader::showModelIndex (int index)
{
    // Stored first, so isUserPick is already false for listeners.
    modelIndex = index;
    chooser.setSelectedIndex (index);
}
