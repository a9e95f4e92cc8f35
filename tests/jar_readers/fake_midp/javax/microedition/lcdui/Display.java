package javax.microedition.lcdui;

import javax.microedition.midlet.MIDlet;

public class Display {
    private static final Display DISPLAY = new Display();
    public Displayable current;

    public static Display getDisplay(MIDlet m) {
        return DISPLAY;
    }

    public void setCurrent(Displayable d) {
        current = d;
    }
}
