// A first look at the image's functions without values, for the few worth a walk: each function
// once, its direct callees found on the way, and whether it names one of the keys a client is
// after (calls or jumps to it, directly or through an import thunk, or reads its address). It
// is what keeps a large DLL fast.
#pragma once

#include "analysis/walk.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

struct FirstLook {
    WalkShared& shared;
    std::function<bool(std::uint32_t)> names;  // whether a key (an RVA) is one the client is after
    const char* cutNote;                       // the note for a function whose look reached its limit
    // The fragments a compiler split off functions, by the start of the function each belongs
    // to, sorted: Microsoft's compiler chains their unwind data to the function's entry.
    std::vector<std::pair<std::uint32_t, const PeFunctionRange*>> fragments;
    // The callers of each callee as the looks and walks found them, repeats kept apart.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> callers;
};

FirstLook MakeFirstLook(WalkShared& shared, std::function<bool(std::uint32_t)> names, const char* cutNote);

// Notes that function calls callee.
void NoteCaller(FirstLook& look, std::uint32_t callee, std::uint32_t function);

// Every function once: the function starts, the code the loader relocates, the callees each
// look finds, and the roots, which without a function table nothing else may lead to; named is
// told of each function that names a key, as it is found.
void LookAtEveryFunction(FirstLook& look, const std::vector<std::uint32_t>& roots,
                         const std::function<void(std::uint32_t)>& named);
