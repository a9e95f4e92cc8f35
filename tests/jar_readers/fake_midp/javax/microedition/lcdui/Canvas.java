package javax.microedition.lcdui;

/** Test double: a 120 x 100 screen; key codes -1..-5 are the game actions up, down, left, right, fire. */
public abstract class Canvas extends Displayable {
    public static final int UP = 1, DOWN = 6, LEFT = 2, RIGHT = 5, FIRE = 8;
    public static final int KEY_NUM2 = 50, KEY_NUM4 = 52, KEY_NUM5 = 53, KEY_NUM6 = 54, KEY_NUM8 = 56;

    public int getWidth() {
        return 120;
    }

    public int getHeight() {
        return 100;
    }

    public int getGameAction(int keyCode) {
        switch (keyCode) {
            case -1: return UP;
            case -2: return DOWN;
            case -3: return LEFT;
            case -4: return RIGHT;
            case -5: return FIRE;
            default: throw new IllegalArgumentException("no such key");
        }
    }

    protected void keyPressed(int keyCode) {}
    protected void keyRepeated(int keyCode) {}

    public final void repaint() {}

    protected abstract void paint(Graphics g);
}
