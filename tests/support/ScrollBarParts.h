#pragma once
// Where the parts of a scroll bar lie, for tests that press them as a user
// does with the mouse.
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

// The middle of Part of Bar (its down arrow SC_ScrollBarAddLine, the page
// area below its thumb SC_ScrollBarAddPage, the thumb SC_ScrollBarSlider)
// as its style draws it now.
inline QPoint partOf(QScrollBar* Bar, QStyle::SubControl Part) {
    QStyleOptionSlider option;
    option.initFrom(Bar);
    option.subControls = QStyle::SC_All;
    option.orientation = Bar->orientation();
    if (Bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
    option.minimum = Bar->minimum();
    option.maximum = Bar->maximum();
    option.sliderPosition = Bar->sliderPosition();
    option.sliderValue = Bar->value();
    option.singleStep = Bar->singleStep();
    option.pageStep = Bar->pageStep();
    option.upsideDown = Bar->invertedAppearance();
    return Bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, Part, Bar).center();
}
