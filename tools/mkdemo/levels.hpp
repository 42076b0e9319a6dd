// The sample's level geometry and objects in the game's text formats: rooms
// on a grid joined by doors (each a small sector adjoining two rooms) on a
// ground floor and an upper floor, and objects of several classes in them.
#pragma once

#include <string>

namespace mkdemo {

struct LevelPlan {
    std::string name;
    std::string title;
    int columns, rows;              // rooms of the ground floor (layer 0)
    int upper_columns, upper_rows;  // rooms of the upper floor (layer 1)
};

std::string lev_text(const LevelPlan& plan);
std::string o_text(const LevelPlan& plan);

}  // namespace mkdemo
