package javax.microedition.midlet;

public class MIDletStateChangeException extends Exception {
}
