#!/usr/bin/env python3
"""Draws the editor's toolbar bitmaps (platform/resources/res/toolbar*.png),
the status bar's pane images (bitmap225.png), the tree overview's row
icons (bitmap234.png, bitmap235.png, bitmap245.png, 16 x 16 each), the
cross-reference list's out-of-date mark (bitmap178.png, 15 x 15) and the
cursors of the chart view's tools (cursor<id>.png: an arrow whose tip is the
point of action, with the tool's toolbar image beside it, crossed out in red
where the tool does not apply), and the condition UI library's toolbar strips
of its LAD and FBD elements (condition/ui/res/bitmap206.png, bitmap205.png).

Each bitmap is a strip of 16 x 15 images, one per button of its toolbar in
the order the buttons have images (the status bar's: one per pane image
index). Every image is drawn here from a few shapes, so that it says what
it stands for. Run it from anywhere; it writes the strips next to the
language resources:

    python3 scripts/toolbar-icons.py [output folder [UI library's folder]]
"""
import os
import struct
import sys
import zlib

W, H = 16, 15

K = (40, 40, 40)
GREY = (128, 128, 128)
LIGHT = (200, 200, 200)
WHITE = (255, 255, 255)
BLUE = (30, 90, 190)
LBLUE = (150, 185, 235)
GREEN = (30, 140, 60)
RED = (200, 40, 40)
YELLOW = (235, 195, 50)
PALE = (255, 245, 170)
ORANGE = (225, 120, 30)

# A small pixel font for the few letters the images need (3 x 5, and 5 x 7
# for the letters that stand alone in a box).
BIG = {
    "&": ["01100", "10010", "10100", "01000", "10101", "10010", "01101"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "=": ["00000", "00000", "11111", "00000", "11111", "00000", "00000"],
    "S": ["0111", "1000", "1000", "0110", "0001", "0001", "1110"],
}
GLYPHS = {
    "\u2265": ["100", "010", "001", "010", "100", "000", "111"],
    "&": ["010", "101", "010", "101", "011"],
    "1": ["010", "110", "010", "010", "111"],
    "=": ["000", "111", "000", "111", "000"],
    ">": ["100", "010", "001", "010", "100"],
    "+": ["000", "010", "111", "010", "000"],
    "-": ["000", "000", "111", "000", "000"],
    "?": ["111", "001", "010", "000", "010"],
    "P": ["110", "101", "110", "100", "100"],
    "0": ["111", "101", "101", "101", "111"],
    "T": ["111", "010", "010", "010", "010"],
    "U": ["101", "101", "101", "101", "111"],
}


class Image:
    def __init__(self, h=H, w=W):
        self.h, self.w = h, w
        self.px = [[None] * w for _ in range(h)]

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def hline(self, x0, x1, y, c):
        for x in range(min(x0, x1), max(x0, x1) + 1):
            self.dot(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(min(y0, y1), max(y0, y1) + 1):
            self.dot(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.dot(x0, y0, c)
            if (x0, y0) == (x1, y1):
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def rect(self, x0, y0, x1, y1, c, fill=None):
        if fill is not None:
            for y in range(y0 + 1, y1):
                self.hline(x0 + 1, x1 - 1, y, fill)
        self.hline(x0, x1, y0, c)
        self.hline(x0, x1, y1, c)
        self.vline(x0, y0, y1, c)
        self.vline(x1, y0, y1, c)

    def box(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            self.hline(x0, x1, y, c)

    def circle(self, cx, cy, r, c, fill=None):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if fill is not None and d <= (r - 1) ** 2 + (r - 1):
                    self.dot(x, y, fill)
                if (r - 0.5) ** 2 <= d <= (r + 0.5) ** 2:
                    self.dot(x, y, c)

    def text(self, x, y, s, c, font=None):
        for ch in s:
            glyph = (font or GLYPHS)[ch]
            for row, bits in enumerate(glyph):
                for col, b in enumerate(bits):
                    if b == "1":
                        self.dot(x + col, y + row, c)
            x += len(glyph[0]) + 1

    def arrow_right(self, x, y, length, c):
        self.hline(x, x + length, y, c)
        for i in range(1, 3):
            self.dot(x + length - i, y - i, c)
            self.dot(x + length - i, y + i, c)

    def arrow_down(self, x, y, length, c):
        self.vline(x, y, y + length, c)
        for i in range(1, 3):
            self.dot(x - i, y + length - i, c)
            self.dot(x + i, y + length - i, c)


# ---- shared pieces ------------------------------------------------------------------

def page(im, x0=3, y0=1, x1=12, y1=14, lines=True):
    im.rect(x0, y0, x1, y1, K, WHITE)
    for y in range(y0, y0 + 3):  # the folded corner
        im.hline(x1 - (3 - (y - y0)), x1, y, None)
    im.line(x1 - 3, y0, x1, y0 + 3, K)
    im.vline(x1 - 3, y0, y0 + 3, K)
    im.hline(x1 - 3, x1, y0 + 3, K)
    if lines:
        for y in range(y0 + 5, y1 - 1, 2):
            im.hline(x0 + 2, x1 - 2, y, GREY)


def step(im, x0, y0, x1, y1, fill=WHITE):
    im.rect(x0, y0, x1, y1, K, fill)


def transition(im, x, y, half=3):
    im.hline(x - half, x + half, y, K)


def chain(im, x, top, bottom, colour=K):
    im.vline(x, top, bottom, colour)


def magnifier(im, sign=None):
    im.circle(6, 6, 4, K, WHITE)
    im.line(9, 9, 13, 13, K)
    im.line(10, 9, 14, 13, K)
    if sign == "+":
        im.hline(4, 8, 6, BLUE)
        im.vline(6, 4, 8, BLUE)
    elif sign == "-":
        im.hline(4, 8, 6, BLUE)


def window(im, side=None):
    im.rect(1, 1, 14, 13, K, WHITE)
    im.box(2, 2, 13, 3, BLUE)
    panes = {"left": (2, 4, 5, 12), "top": (2, 4, 13, 6), "right": (10, 4, 13, 12), "bottom": (2, 10, 13, 12)}
    if side:
        im.box(*panes[side], LBLUE)


def contact(im, closed=False):
    im.hline(0, 4, 7, K)
    im.hline(11, 15, 7, K)
    im.vline(5, 3, 11, K)
    im.vline(10, 3, 11, K)
    if closed:
        im.line(4, 12, 11, 2, RED)


def fbd_box(im, label):
    im.rect(3, 1, 12, 13, K, WHITE)
    im.hline(0, 2, 4, K)
    im.hline(0, 2, 10, K)
    im.hline(13, 15, 7, K)
    if label in BIG:
        im.text(6, 3, label, K, BIG)
    else:
        im.text(5, 3, label, K)


# ---- the images, one function per command ---------------------------------------------

def new(im):
    page(im, lines=False)
    im.box(10, 9, 12, 11, YELLOW)


def open_(im):
    im.rect(1, 4, 12, 13, K, YELLOW)
    im.hline(1, 5, 3, K)
    im.dot(6, 4, K)
    im.line(3, 8, 1, 13, K)
    for y in range(8, 14):
        im.hline(3 + (8 - y) // 2 + 1, 14 - (y - 8) // 3, y, PALE)
    im.hline(4, 15, 8, K)
    im.line(15, 8, 12, 13, K)
    im.hline(1, 12, 13, K)


def save(im):
    im.rect(1, 1, 14, 14, K, BLUE)
    im.box(4, 2, 11, 6, WHITE)
    im.box(4, 9, 11, 13, LIGHT)
    im.box(9, 10, 10, 12, K)


def print_(im):
    im.rect(4, 1, 11, 6, K, WHITE)
    im.rect(1, 6, 14, 11, K, LIGHT)
    im.rect(4, 9, 11, 14, K, WHITE)
    im.dot(12, 8, GREEN)
    im.hline(6, 9, 11, GREY)
    im.hline(6, 9, 13, GREY)


def undo(im):
    # A U-turn arrow going back to the left.
    for y in (4, 5):
        im.hline(4, 10, y, BLUE)
    for x, y in ((11, 5), (12, 6), (13, 7), (13, 8), (12, 9), (11, 10), (12, 5), (13, 6), (14, 7), (14, 8),
                 (13, 9), (12, 10), (11, 11)):
        im.dot(x, y, BLUE)
    for y in (10, 11):
        im.hline(5, 11, y, BLUE)
    for i in range(4):
        im.vline(4 - i, 4 - i, 5 + i, BLUE)


def redo(im):
    undo(im)
    im.px = [list(reversed(row)) for row in im.px]


def cut(im):
    im.line(4, 1, 9, 9, K)
    im.line(11, 1, 6, 9, K)
    im.circle(4, 11, 2, RED)
    im.circle(11, 11, 2, RED)


def copy(im):
    im.rect(1, 1, 9, 10, K, WHITE)
    for y in (3, 5, 7):
        im.hline(3, 7, y, GREY)
    im.rect(6, 4, 14, 14, K, WHITE)
    for y in (6, 8, 10, 12):
        im.hline(8, 12, y, GREY)


def paste(im):
    im.rect(1, 2, 11, 14, K, ORANGE)
    im.box(4, 1, 8, 3, GREY)
    im.rect(6, 6, 14, 14, K, WHITE)
    for y in (8, 10, 12):
        im.hline(8, 12, y, GREY)


def find(im):
    magnifier(im)


def compile_(im):
    page(im, 1, 1, 9, 14)
    im.arrow_right(8, 7, 6, GREEN)
    im.text(11, 9, "1", GREEN)


def status(im):
    im.rect(1, 2, 14, 11, K, WHITE)
    im.hline(5, 10, 13, K)
    im.vline(7, 11, 13, K)
    im.vline(8, 11, 13, K)
    chain(im, 5, 3, 10)
    step(im, 3, 4, 7, 6, LIGHT)
    im.circle(11, 6, 2, GREEN, GREEN)


def download(im):
    # The block going down into the controller.
    page(im, 1, 0, 8, 7, lines=False)
    im.arrow_down(11, 0, 7, GREEN)
    im.rect(1, 9, 14, 14, K, LIGHT)
    for x in (4, 7, 10):
        im.vline(x, 11, 12, GREEN)


def output_bar(im):
    window(im, "bottom")
    for x in range(3, 12, 3):
        im.hline(x, x + 1, 11, K)


def message_list(im, marked):
    # The message list with the line at `marked` picked out.
    im.rect(1, 1, 14, 13, K, WHITE)
    for y in (3, 6, 9, 11):
        im.hline(6, 12, y, GREY)
    im.box(6, marked, 12, marked, RED)


def next_message(im):
    message_list(im, 6)
    im.arrow_right(2, 6, 2, RED)


def previous_message(im):
    # The line one above, the arrow pointing back.
    message_list(im, 3)
    im.hline(2, 4, 3, RED)
    im.dot(3, 2, RED)
    im.dot(3, 4, RED)
    im.dot(2, 3, RED)


def context_help(im):
    im.line(1, 1, 1, 9, K)
    im.line(1, 1, 6, 6, K)
    im.line(1, 9, 6, 6, K)
    im.circle(11, 8, 4, BLUE, WHITE)
    im.text(10, 6, "?", BLUE)


def chain_view(im):
    chain(im, 7, 0, 14)
    step(im, 4, 1, 10, 4)
    transition(im, 7, 7)
    step(im, 4, 10, 10, 13)


def step_detail(im):
    step(im, 1, 2, 6, 7)
    im.rect(7, 1, 14, 13, K, WHITE)
    for y in (3, 5, 7, 9, 11):
        im.hline(9, 12, y, BLUE)
    im.hline(6, 7, 4, K)


def permanent_view(im):
    im.rect(1, 1, 14, 13, K, WHITE)
    im.text(3, 3, "P", BLUE, BIG)
    for y in (4, 7, 10):
        im.hline(8, 12, y, GREY)


def zoom_in(im):
    magnifier(im, "+")


def zoom_out(im):
    magnifier(im, "-")


def zoom_rectangle(im):
    for x in range(0, 11, 2):
        im.dot(x, 0, BLUE)
        im.dot(x, 9, BLUE)
    for y in range(0, 10, 2):
        im.dot(0, y, BLUE)
        im.dot(10, y, BLUE)
    im.circle(9, 8, 3, K, WHITE)
    im.line(11, 11, 14, 14, K)
    im.line(12, 11, 15, 14, K)


def symbols(im):
    # A name tag: operands shown by their symbols.
    for y in range(3, 12):
        im.hline(6 - min(y - 3, 11 - y), 14, y, PALE)
    im.line(1, 7, 5, 3, K)
    im.line(1, 7, 5, 11, K)
    im.hline(5, 14, 3, K)
    im.hline(5, 14, 11, K)
    im.vline(14, 3, 11, K)
    im.dot(4, 7, K)
    im.text(8, 4, "S", BLUE, BIG)


def single_chain(im):
    im.rect(2, 0, 12, 14, BLUE)
    chain_view(im)


def interface(im, side="left"):
    window(im, side)


def comments(im):
    im.rect(1, 1, 14, 10, K, PALE)
    im.line(4, 10, 3, 13, K)
    im.line(3, 13, 7, 10, K)
    for y in (4, 7):
        im.hline(3, 12, y, GREY)


def select(im):
    for y in range(0, 11):
        im.hline(3, 3 + min(y, 10 - y if y > 7 else y), y, K)
    im.line(3, 0, 3, 10, K)
    im.line(6, 8, 9, 14, K)
    im.line(7, 8, 10, 14, K)


def insert_chain(im):
    chain(im, 7, 0, 14)
    step(im, 4, 1, 10, 4)
    transition(im, 7, 7)
    step(im, 4, 10, 10, 13)
    im.text(12, 0, "+", GREEN)


def insert_step(im):
    chain(im, 7, 0, 14)
    step(im, 3, 3, 11, 11)
    im.rect(4, 4, 10, 10, K)


def insert_transition(im):
    chain(im, 7, 0, 14)
    im.box(3, 6, 11, 8, K)


def insert_step_transition(im):
    chain(im, 7, 0, 14)
    step(im, 3, 1, 11, 7)
    im.box(4, 10, 10, 11, K)


def alternative_branch(im):
    chain(im, 7, 0, 4)
    im.hline(2, 12, 4, K)
    chain(im, 2, 4, 14)
    chain(im, 12, 4, 14)
    transition(im, 2, 9, 2)
    transition(im, 12, 9, 2)


def simultaneous_branch(im):
    chain(im, 7, 0, 3)
    im.hline(2, 12, 4, K)
    im.hline(2, 12, 6, K)
    chain(im, 2, 6, 14)
    chain(im, 12, 6, 14)
    step(im, 0, 9, 4, 12)
    step(im, 10, 9, 14, 12)


def jump(im):
    chain(im, 5, 0, 7)
    transition(im, 5, 3)
    im.arrow_down(5, 7, 6, BLUE)
    im.line(5, 14, 5, 14, BLUE)
    im.text(9, 8, "1", BLUE)


def chain_end(im):
    chain(im, 7, 0, 9)
    transition(im, 7, 4)
    im.box(3, 10, 11, 12, K)


def action(im):
    chain(im, 3, 0, 14)
    step(im, 1, 4, 5, 9)
    im.hline(6, 7, 6, K)
    im.rect(8, 3, 14, 10, K, WHITE)
    for y in (5, 8):
        im.hline(10, 12, y, BLUE)


def condition(im):
    chain(im, 12, 0, 14)
    transition(im, 12, 7, 2)
    im.hline(0, 2, 7, K)
    im.vline(3, 4, 10, K)
    im.vline(7, 4, 10, K)
    im.hline(8, 10, 7, K)


def comment(im):
    comments(im)


def interlock(im):
    im.rect(3, 7, 12, 14, K, YELLOW)
    im.circle(7, 5, 3, K)
    im.box(4, 6, 11, 6, None)
    im.rect(3, 7, 12, 14, K, YELLOW)
    im.vline(7, 9, 11, K)
    im.vline(8, 9, 11, K)


def supervision(im):
    im.circle(7, 8, 6, K, WHITE)
    im.vline(7, 4, 8, K)
    im.line(7, 8, 10, 10, RED)
    im.hline(6, 8, 0, K)


def permanent(im):
    im.rect(2, 1, 13, 13, K, WHITE)
    im.text(5, 4, "P", BLUE, BIG)


def lad_open(im):
    contact(im)


def lad_closed(im):
    contact(im, closed=True)


def lad_compare(im):
    im.hline(0, 2, 7, K)
    im.hline(13, 15, 7, K)
    im.rect(3, 2, 12, 12, K, WHITE)
    im.text(5, 4, "=", K, BIG)


def lad_or(im):
    im.hline(0, 15, 3, K)
    im.vline(2, 3, 11, K)
    im.vline(13, 3, 11, K)
    im.hline(2, 5, 11, K)
    im.hline(10, 13, 11, K)
    im.vline(6, 8, 14, BLUE)
    im.vline(9, 8, 14, BLUE)


def lad_connection(im):
    im.hline(0, 15, 7, BLUE)
    im.vline(0, 3, 11, K)


def fbd_and(im):
    fbd_box(im, "&")


def fbd_or(im):
    fbd_box(im, "\u22651")


def fbd_input(im):
    fbd_box(im, "&")
    im.hline(0, 2, 7, GREEN)
    im.text(0, 9, "+", GREEN)


def fbd_negation(im):
    im.hline(0, 8, 7, K)
    im.circle(11, 7, 2, K, WHITE)
    im.hline(14, 15, 7, K)


def fbd_compare(im):
    fbd_box(im, "=")


def lad_coil(im):
    im.hline(0, 4, 7, K)
    im.hline(11, 15, 7, K)
    for x, inner in ((5, 6), (10, 9)):
        im.vline(x, 5, 9, K)
        im.dot(inner, 4, K)
        im.dot(inner, 10, K)


def fbd_ui_compare(im):
    fbd_box(im, "\u2265")


def fbd_assign(im):
    im.hline(0, 4, 7, K)
    im.rect(5, 2, 14, 12, K, WHITE)
    im.text(8, 4, "=", K, BIG)


def blank(im):
    pass


# ---- status bar pane images (by image index) ----------------------------------------

def cpu(im, fill):
    im.rect(3, 3, 12, 11, K, fill)
    for x in (5, 8, 10):
        im.vline(x, 0, 2, GREY)
        im.vline(x, 12, 14, GREY)


def cpu_run(im):
    im.circle(7, 7, 6, K, GREEN)
    for i in range(4):
        im.vline(5 + i, 4 + i, 10 - i, WHITE)


def cpu_stop(im):
    im.circle(7, 7, 6, K, RED)
    im.box(4, 6, 10, 8, WHITE)


def cpu_online(im):
    cpu(im, LBLUE)
    im.hline(5, 10, 7, BLUE)


def cpu_offline(im):
    cpu(im, LIGHT)


def cpu_halt(im):
    im.circle(7, 7, 6, K, YELLOW)
    im.box(5, 4, 6, 10, K)
    im.box(8, 4, 9, 10, K)


def cpu_disconnected(im):
    cpu(im, WHITE)
    im.line(4, 4, 11, 10, RED)
    im.line(11, 4, 4, 10, RED)


def online_path(im):
    im.rect(0, 4, 4, 9, K, LBLUE)
    im.rect(11, 4, 15, 9, K, LBLUE)
    im.hline(5, 10, 6, GREEN)
    im.hline(5, 10, 7, GREEN)


def mode_mark(im):
    # drawn over another pane image: a corner mark, the rest left clear
    for i in range(6):
        im.hline(15 - i, 15, 9 + i, ORANGE)
    im.line(10, 14, 15, 9, K)


STRIPS = {
    187: [new, open_, save, print_, undo, redo, cut, copy, paste, find, compile_, download, status,
          previous_message, next_message, context_help],
    186: [chain_view, step_detail, permanent_view, symbols, comments, single_chain, interface, output_bar,
          zoom_in, zoom_out, zoom_rectangle, blank, lambda im: interface(im, "left"), lambda im: interface(im, "top"),
          lambda im: interface(im, "right"), lambda im: interface(im, "bottom")],
    138: [select, insert_chain, insert_step, insert_transition, insert_step_transition, alternative_branch,
          simultaneous_branch, jump, chain_end, action, condition, comment, interlock, supervision, permanent],
    137: [lad_open, lad_closed, lad_compare, lad_or, lad_connection],
    201: [fbd_and, fbd_or, fbd_input, fbd_negation, fbd_compare],
}
# The tree overview's rows: a chain, a list of permanent instructions with
# entries, and an empty one.
def row_list(im):
    im.rect(2, 1, 13, 14, K, WHITE)
    im.text(4, 3, "P", BLUE, BIG)
    for y in (4, 7, 10, 12):
        im.hline(9, 11, y, GREY)


def row_empty_list(im):
    im.rect(2, 1, 13, 14, GREY, WHITE)
    im.text(4, 3, "P", LIGHT, BIG)


# The cross-reference list's header mark: its list is out of date.
def outdated(im):
    for y in range(1, 14):
        half = (y - 1) // 2
        im.hline(7 - half, 7 + half, y, YELLOW)
    im.line(7, 1, 1, 13, K)
    im.line(7, 1, 13, 13, K)
    im.hline(1, 13, 13, K)
    im.vline(7, 5, 9, K)
    im.dot(7, 11, K)


ROW_ICONS = {245: chain_view, 235: row_list, 234: row_empty_list}

PANE_IMAGES = {225: [cpu_run, cpu_stop, cpu_online, cpu_offline, cpu_halt, cpu_disconnected, online_path, mode_mark]}


# ---- the tools' cursors --------------------------------------------------------------

CW = CH = 32
ARROW = [
    "X",
    "XX",
    "X.X",
    "X..X",
    "X...X",
    "X....X",
    "X.....X",
    "X......X",
    "X.......X",
    "X........X",
    "X.....XXXXX",
    "X..X..X",
    "X.X X..X",
    "XX  X..X",
    "X    X..X",
    "     X..X",
    "      XX",
]


class Canvas(Image):
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.px = [[None] * width for _ in range(height)]

    def dot(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = c

    def blit(self, im, ox, oy):
        for y, row in enumerate(im.px):
            for x, c in enumerate(row):
                if c is not None:
                    self.dot(ox + x, oy + y, c)


def flipped(paint):
    """The image upside down: a branch that closes instead of opening."""
    def paint_flipped(im):
        paint(im)
        im.px.reverse()
    return paint_flipped


def with_letter(paint, letter):
    def paint_lettered(im):
        paint(im)
        im.text(12, 10, letter, BLUE)
    return paint_lettered


def marked_step(im):
    chain(im, 7, 0, 14)
    step(im, 3, 3, 11, 11, PALE)
    im.line(5, 7, 7, 9, GREEN)
    im.line(7, 9, 11, 4, GREEN)


def cursor(paint, refused):
    cv = Canvas(CW, CH)
    for y, row in enumerate(ARROW):
        for x, ch in enumerate(row):
            if ch == "X":
                cv.dot(x, y, K)
            elif ch == ".":
                cv.dot(x, y, WHITE)
    cv.rect(12, 13, 31, 31, GREY, WHITE)
    im = Image()
    paint(im)
    cv.blit(im, 14, 15)
    if refused:
        cv.circle(22, 22, 8, RED)
        cv.circle(22, 22, 7, RED)
        cv.line(17, 17, 27, 27, RED)
        cv.line(18, 17, 27, 26, RED)
    return cv


# cursor id -> (tool image, refused); the ids by tool kind are the chart
# view's (the allowed and the refused cursor of each kind).
CURSORS = {
    145: (insert_step_transition, False), 169: (insert_step_transition, True),
    177: (chain_end, False), 176: (chain_end, True),
    146: (jump, False), 161: (jump, True),
    148: (alternative_branch, False), 155: (alternative_branch, True),
    228: (flipped(alternative_branch), False), 227: (flipped(alternative_branch), True),
    151: (simultaneous_branch, False), 165: (simultaneous_branch, True),
    153: (flipped(simultaneous_branch), False), 168: (flipped(simultaneous_branch), True),
    182: (condition, False), 183: (condition, True),
    184: (permanent, False), 185: (permanent, True),
    189: (action, False), 190: (action, True),
    1192: (marked_step, False),
    212: (with_letter(supervision, "T"), False), 213: (with_letter(supervision, "T"), True),
    210: (with_letter(supervision, "U"), False), 211: (with_letter(supervision, "U"), True),
    150: (lad_open, False), 158: (lad_open, True),
    154: (lad_closed, False), 163: (lad_closed, True),
    170: (lad_or, False), 171: (lad_or, True),
    173: (lad_connection, False), 172: (lad_connection, True),
    175: (lad_compare, False), 174: (lad_compare, True),
    214: (fbd_and, False), 215: (fbd_and, True),
    216: (fbd_or, False), 217: (fbd_or, True),
    220: (fbd_negation, False), 221: (fbd_negation, True),
    222: (fbd_compare, False), 223: (fbd_compare, True),
    218: (fbd_input, False), 219: (fbd_input, True),
}


# The condition UI library's strips, one image per element at its toolbar
# index: LAD (206) contact, negated contact, compare, open and close branch,
# coil; FBD (205) AND box, OR box, compare, Boolean input, negated input,
# assignment.
UI_LIBRARY_STRIPS = {
    206: [lad_open, lad_closed, lad_compare, lad_or, flipped(lad_or), lad_coil],
    205: [fbd_and, fbd_or, fbd_ui_compare, fbd_input, fbd_negation, fbd_assign],
}


def png(width, height, rows):
    raw = b"".join(b"\0" + bytes(v for px in row for v in ((*px, 255) if px else (0, 0, 0, 0))) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "platform", "resources", "res")
    ui_out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "condition", "ui", "res")
    for folder, name, strips in ((out, "toolbar%d.png", STRIPS), (out, "bitmap%d.png", PANE_IMAGES),
                                 (ui_out, "bitmap%d.png", UI_LIBRARY_STRIPS)):
        for bitmap, painters in strips.items():
            images = []
            for paint in painters:
                im = Image()
                paint(im)
                images.append(im)
            rows = [sum((im.px[y] for im in images), []) for y in range(H)]
            with open(os.path.join(folder, name % bitmap), "wb") as f:
                f.write(png(W * len(images), H, rows))
    mark = Image(15, 15)
    outdated(mark)
    with open(os.path.join(out, "bitmap178.png"), "wb") as f:
        f.write(png(15, 15, mark.px))
    for bitmap, paint in ROW_ICONS.items():
        im = Image(16)
        paint(im)
        with open(os.path.join(out, "bitmap%d.png" % bitmap), "wb") as f:
            f.write(png(W, 16, im.px))
    for cursor_id, (paint, refused) in CURSORS.items():
        with open(os.path.join(out, "cursor%d.png" % cursor_id), "wb") as f:
            f.write(png(CW, CH, cursor(paint, refused).px))


if __name__ == "__main__":
    main()
