// random_pages.h: pages of random pieces (tags, comments, directives, values, zero and high
// bytes, long runs) for the tests that check the pass over many pages at once.
#ifndef ZOLVANE_TESTS_ENGINE_RANDOM_PAGES_H
#define ZOLVANE_TESTS_ENGINE_RANDOM_PAGES_H

#include <cstddef>
#include <random>
#include <string>

// A page of at least size bytes, the same for the same state of random.
std::string RandomPage(std::mt19937& random, size_t size);

#endif
