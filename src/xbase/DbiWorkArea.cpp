#include "xbase/DbiWorkArea.h"

#include "xbengine/XbEngine.h"

int SelectWorkArea(int Area) {
    if (Area < 1 || Area > MaxWorkArea)
        return -1;
    return xb_SelectInUse(Area);
}

TWA::TWA(int Area) {
    if (Area < 1 || Area > MaxWorkArea) {
        invalid_ = true;
        return;
    }
    // Nearly every call finds its table open: one engine call selects it.
    previous_ = xb_SelectInUse(Area);
    selected_ = previous_ >= 0;
    if (!selected_) {
        const int current = xb_WorkArea(nullptr);
        previous_ = current > MaxWorkArea ? 0 : current;
    }
}

TWA::~TWA() {
    // An area in use has an alias; asking that first spares copying the alias.
    // The area still selected needs no selecting.
    if (previous_ > 0 && xb_WorkArea(nullptr) != previous_ &&
        (xb_SysProp(XB_SP_AREA_IN_USE, previous_) != 0 || *xb_Alias(previous_) != '\0'))
        xb_Select(previous_);
}

const TGlueField* TDbiWorkArea::Field(uint16_t FieldNo) const {
    if (FieldNo < 1 || FieldNo > Fields.size())
        return nullptr;
    return &Fields[FieldNo - 1];
}

void TDbiWorkArea::dropPendingBlobsOf(const uint8_t* RecBuf) {
    for (auto it = PendingBlobs.begin(); it != PendingBlobs.end();)
        it = it->first.first == RecBuf ? PendingBlobs.erase(it) : std::next(it);
}

int TDbiWorkArea::ExpressionFilterCount() const {
    int count = 0;
    for (const TFilterEntry& entry : Filters)
        count += entry.Expression.empty() ? 0 : 1;
    return count;
}
