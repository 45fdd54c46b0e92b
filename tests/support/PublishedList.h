#pragma once

#include "TagsList.h"

// The process-wide TagsList for one test; declared before whatever enters
// items into it, so that it goes last.
class PublishedList {
public:
    PublishedList() { TagsList = new TTagsList(false); }
    ~PublishedList()
    {
        delete TagsList;
        TagsList = nullptr;
    }
    PublishedList(const PublishedList&) = delete;
    PublishedList& operator=(const PublishedList&) = delete;
};
